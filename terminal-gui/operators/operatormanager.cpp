#include "operators/operatormanager.h"

OperatorManager* operatorManager = nullptr;
