#ifndef ZURVTABWIDGET_GLOBAL_H
#define ZURVTABWIDGET_GLOBAL_H

#include <QtCore/qglobal.h>

// Export macro of libzurvtabwidgetplugin; the GUIs and the panel editor import it.
#if defined(ZURVTABWIDGET_LIBRARY)
#define ZURVTABWIDGET_EXPORT Q_DECL_EXPORT
#else
#define ZURVTABWIDGET_EXPORT Q_DECL_IMPORT
#endif

#endif // ZURVTABWIDGET_GLOBAL_H
