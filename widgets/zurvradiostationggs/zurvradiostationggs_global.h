#ifndef ZURVRADIOSTATIONGGS_GLOBAL_H
#define ZURVRADIOSTATIONGGS_GLOBAL_H

#include <QtCore/qglobal.h>

// Export macro of libzurvradiostationggsplugin; the GUIs import it.
#if defined(ZURVRADIOSTATIONGGS_LIBRARY)
#define ZURVRADIOSTATIONGGS_EXPORT Q_DECL_EXPORT
#else
#define ZURVRADIOSTATIONGGS_EXPORT Q_DECL_IMPORT
#endif

#endif // ZURVRADIOSTATIONGGS_GLOBAL_H
