#ifndef ZURVBUTTON_GLOBAL_H
#define ZURVBUTTON_GLOBAL_H

#include <QtCore/qglobal.h>

// Export macro of libzurvbuttonplugin; the page container and the GUIs import it.
#if defined(ZURVBUTTON_LIBRARY)
#define ZURVBUTTON_EXPORT Q_DECL_EXPORT
#else
#define ZURVBUTTON_EXPORT Q_DECL_IMPORT
#endif

#endif // ZURVBUTTON_GLOBAL_H
