/*
 * Registers the editor's two resource collections and the control GUI's own, guarded so that
 * repeated calls do the work once.
 */
#include "terminaleditorresources.h"

#include "controlguistartup.h"

#include <QtGlobal>

#include <mutex>

void initTerminalEditorResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Q_INIT_RESOURCE(terminaleditor_images);
        Q_INIT_RESOURCE(terminaleditor_files);
        initControlGuiResources();
    });
}
