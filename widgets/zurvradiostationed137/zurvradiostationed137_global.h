#ifndef ZURVRADIOSTATIONED137_GLOBAL_H
#define ZURVRADIOSTATIONED137_GLOBAL_H

#include <QtCore/qglobal.h>

// Export macro of libzurvradiostationed137plugin; the page container and the GUIs import it.
#if defined(ZURVRADIOSTATIONED137_LIBRARY)
#define ZURVRADIOSTATIONED137_EXPORT Q_DECL_EXPORT
#else
#define ZURVRADIOSTATIONED137_EXPORT Q_DECL_IMPORT
#endif

#endif // ZURVRADIOSTATIONED137_GLOBAL_H
