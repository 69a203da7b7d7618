#pragma once
// The registration of a completed run's table (CConfigDB::BuildCatalog): the table file, the data
// source and the catalog change together or not at all.
#include <string>

// Why the last registration on this thread failed beyond its error code (the installer's, the
// driver manager's or the driver's own message, UTF-8), cleared by the call; "" when none.
std::string TakeRegistrationFailure();
