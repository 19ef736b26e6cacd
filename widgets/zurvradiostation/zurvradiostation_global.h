#ifndef ZURVRADIOSTATION_GLOBAL_H
#define ZURVRADIOSTATION_GLOBAL_H

#include <QtCore/qglobal.h>

// Export macro of libzurvradiostationplugin; the other widget libraries and the GUIs import it.
#if defined(ZURVRADIOSTATION_LIBRARY)
#define ZURVRADIOSTATION_EXPORT Q_DECL_EXPORT
#else
#define ZURVRADIOSTATION_EXPORT Q_DECL_IMPORT
#endif

#endif // ZURVRADIOSTATION_GLOBAL_H
