#pragma once

#include <cstdint>

namespace rays {

// Watches the renderer's working values, for tests and tools: each ray's
// geometry, each bar as it is drawn and each point handed to plotPoint.
class RayObserver {
public:
    virtual ~RayObserver() = default;
    virtual void onRay(float rayLength, float rayHeading) = 0;
    virtual void onBar(float barPosition, float halfWidth, std::int16_t activePage) = 0;
    virtual void onPoint(float x, float y) = 0;
};

}  // namespace rays
