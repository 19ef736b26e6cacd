#pragma once

// Everything of P1: primitive codec, codes and value tables, and every record.
#include "protocols/p1/p1buildversion.h"
#include "protocols/p1/p1clientcommands.h"
#include "protocols/p1/p1codec.h"
#include "protocols/p1/p1managementrecords.h"
#include "protocols/p1/p1servermessages.h"
#include "protocols/p1/p1types.h"
