// IPv4 address text for the link's options, as an owner's settings hold it.
#pragma once

#include <cstdint>

namespace NVerimast {

// Longest address text taken; longer texts are cut here before conversion.
constexpr int kAddressTextMax = 65;

// Dotted IPv4 text to the network-byte-order value SOptions::address wants.
// False (and `address` untouched) when the text is not an IPv4 address.
bool ParseIPv4Address(const char* text, uint32_t& address);

}  // namespace NVerimast
