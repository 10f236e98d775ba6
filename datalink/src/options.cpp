/*
 * Gives a caller's options their starting values, for the serial port as well as UDP, with serial
 * selected.
 */
#include "verimast/datalink.h"

namespace NVerimast {

void SetDefaultOptions(SOptions& options) {
    options.rate = 25.0f;
    options.useUdp = false;
    options.bindAnyAddress = true;
    options.broadcast = false;
    options.address = 0;
    options.port = 15245;
    options.serialPort = 1;
    options.baudRate = 115200;
}

}  // namespace NVerimast
