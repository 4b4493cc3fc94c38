// The stand-in product's scanner: it walks the paths it is given and reports
// each object it meets. A regular file whose contents hold the test marker
// text counts as a threat, so tests make "infected" files with plain text
// and never need a real malware sample.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common_files/folder.h"
#include "event_manager_iface/object_events.h"

namespace Standins {

// A regular file containing this text anywhere is a threat to the stand-in.
inline constexpr std::string_view kTestThreatMarker = "HALVGARD-TEST-THREAT";

struct ScanObject {
  std::string path;
  bool threat = false;  // a regular file holding kTestThreatMarker
  bool error = false;   // missing, unreadable, or a folder that cannot be listed
  // The object as it was scanned: its folder, held open, and its name there
  // (empty for an error or a folder), and the node looked at. What acts on
  // the object afterwards (removes it, moves it into the quarantine) acts
  // through them, on that node only.
  CommonFiles::FolderEntry entry;
  struct stat node {};
};

// Walks `paths` in order, through folders opened once (a path's folder by
// the rule for links of CommonFiles::Folder::Open, every folder below it
// without following a link). A folder is descended into (its entries in
// name order) and is not itself an object; every other entry (regular file,
// symbolic link, device, ...) is one object. Symbolic links are reported,
// not followed, and only regular files are read, through the node looked
// at. `each` is called once per object and returning false stops the walk;
// an object keeps its folder open while the caller holds its entry. Throws
// nothing of its own: what cannot be reached is an object with `error` set.
void WalkPaths(const std::vector<std::string>& paths,
               const std::function<bool(const ScanObject&)>& each);

// The test threat's name (the marker), as events and counts carry it.
std::wstring TestThreatName();

// How the stand-in judges a test threat: the ThreatDetected event of the
// local file at `path` (the object and the file alike), named TestThreatName,
// a virware of high danger, detected for sure. Scans in a task's run and
// scans on request raise the same.
Vigil::Events::ThreatDetectedEventData TestThreatDetection(const std::string& path);

// Whether the regular file at `path` holds kTestThreatMarker; sets `error`
// when it cannot be read.
bool FileHoldsMarker(const std::string& path, bool& error);

}  // namespace Standins
