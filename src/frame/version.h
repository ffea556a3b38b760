/*
 * Declares the query that returns the library's version record.
 */
#pragma once

#include "zelrt.h"

namespace zel {

const VersionRecord* m6_zelrGetLibVersion();

}  // namespace zel
