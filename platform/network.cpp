// Network connections of the drives.
#include "platform/network.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/dos.h"

// Reports which host directory stands behind a remote drive letter, checking the drive's kind
// before building the name.
UINT WNetGetConnection(const char* localName, char* remoteName, UINT* size) {
    if (!localName || !remoteName || !size) return WN_BAD_POINTER;
    if (!std::isalpha(static_cast<unsigned char>(localName[0])) || localName[1] != ':' || localName[2] != 0)
        return WN_BAD_LOCALNAME;
    int16_t drive = int16_t(std::toupper(static_cast<unsigned char>(localName[0])) - 'A');
    uint16_t type = dos::DriveType(drive);
    if (type == dos::kDriveNone) return WN_BAD_LOCALNAME;
    if (type != dos::kDriveRemote) return WN_NOT_CONNECTED;
    // The connection is named after the host directory, in the network form.
    std::string name = dos::DriveRoot(drive);
    for (char& c : name)
        if (c == '/') c = '\\';
    // One more backslash gives the two that open a network name: "/data/c" is "\data\c" here and
    // becomes "\\data\c".
    if (name.rfind("\\\\", 0) != 0) name = "\\" + name;
    // The extra 1 is the terminating zero; on this path remoteName stays untouched.
    if (name.size() + 1 > *size) {
        *size = UINT(name.size() + 1);
        return WN_MORE_DATA;
    }
    std::memcpy(remoteName, name.c_str(), name.size() + 1);
    return WN_SUCCESS;
}
