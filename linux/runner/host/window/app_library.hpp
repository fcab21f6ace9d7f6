#pragma once
// Where the App library is: installed beside the host's other libraries, or (in
// developer builds only) in the build tree.
#include "host/system/host_layout.hpp"

#include <QStringList>

namespace tarvello::host {

QStringList appLibraryCandidates(const HostLayout& layout);
// The first candidate that exists, else the installed path (whose load then fails).
QString locateAppLibrary(const HostLayout& layout);

}  // namespace tarvello::host
