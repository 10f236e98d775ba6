#include "verimast/address.h"

#include <cstring>

#include "socket_shim.h"

namespace NVerimast {

bool ParseIPv4Address(const char* text, uint32_t& address) {
    if (!text) return false;
    char bounded[kAddressTextMax + 1];
    std::strncpy(bounded, text, kAddressTextMax);
    bounded[kAddressTextMax] = '\0';
#if defined(_WIN32)
    // Winsock's own parser wants the library started; the start is counted.
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    sockaddr_storage storage;
    std::memset(&storage, 0, sizeof storage);
    INT length = 128;
    bool ok = WSAStringToAddressA(bounded, AF_INET, nullptr, reinterpret_cast<sockaddr*>(&storage), &length) == 0;
    if (ok) address = reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr.s_addr;
    WSACleanup();
    return ok;
#else
    in_addr parsed;
    if (inet_pton(AF_INET, bounded, &parsed) != 1) return false;
    address = parsed.s_addr;
    return true;
#endif
}

}  // namespace NVerimast
