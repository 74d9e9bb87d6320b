// The virtual base of every device interface (pads, memory card, card settings): a device object
// is destroyed through any of its interfaces.
#pragma once

class IInterface {
public:
    virtual ~IInterface() {}
};
