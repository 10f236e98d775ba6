/*
 * Runs ParseIPv4Address over a table of texts and checks both its verdict and the word it writes:
 * network byte order on success, nothing on refusal.
 */
#include <gtest/gtest.h>

#include <string>

#include "socket_shim.h"
#include "verimast/address.h"

using namespace NVerimast;

TEST(Address, DottedTextToNetworkOrder) {
    struct Case {
        std::string text;
        bool ok;
        uint32_t hostOrder;
    } cases[] = {
        {"127.0.0.1", true, 0x7F000001u},
        {"10.1.2.3", true, 0x0A010203u},
        {"0.0.0.0", true, 0u},
        {"255.255.255.255", true, 0xFFFFFFFFu},
        {"256.1.1.1", false, 0},
        {"", false, 0},
        {"crane-pc", false, 0},
        {"::1", false, 0},
        {"192.168.1.10" + std::string(70, 'x'), false, 0},  // cut to 65, still no address
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t a = 0xDEADBEEFu;
        EXPECT_EQ(ParseIPv4Address(c.text.c_str(), a), c.ok);
        EXPECT_EQ(a, c.ok ? htonl(c.hostOrder) : 0xDEADBEEFu);
    }
    uint32_t a = 0;
    EXPECT_FALSE(ParseIPv4Address(nullptr, a));
}
