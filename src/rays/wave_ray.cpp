#include "rays/wave_ray.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "input/keyboard.h"
#include "runtime/numeric.h"

namespace rays {

namespace {

constexpr std::int16_t BarColour = 9;  // light blue

// The values one ray is drawn with. The directions of the axis and of the two
// sides depend only on the heading, so they are worked out once per ray; they
// are the very same extended values the per-point formulas would produce.
struct RayGeometry {
    const RaySpec& raySpec;
    Real pi;
    float rayLength;
    float rayHeading;
    Real axisX, axisY;    // cos(h), sin(h)
    Real rightX, rightY;  // cos(h - p/2), sin(h - p/2): the first side
    Real leftX, leftY;    // cos(p/2 + h), sin(p/2 + h): the second side
    RayObserver* observer;
};

enum class Side { First, Second };

// sin(phi) and the bend direction h + phi (first side) or h - phi (second
// side) depend only on the stored twist angle, which is the same from point to
// point for long stretches (always 0 when the ray has no twist). Working them
// out once per distinct angle spares three library calls per point and gives
// the very same values.
class BendTerms {
public:
    struct Terms {
        Real sinAngle, cosBend, sinBend;
    };

    const Terms& at(float twistAngle, Real heading, Side side) {
        const auto bits = std::bit_cast<std::uint32_t>(twistAngle);
        if (!valid_ || bits != angleBits_) {
            const Real bend =
                side == Side::First ? heading + Real{twistAngle} : heading - Real{twistAngle};
            terms_ = {sine(twistAngle), cosine(bend), sine(bend)};
            angleBits_ = bits;
            valid_ = true;
        }
        return terms_;
    }

private:
    bool valid_ = false;
    std::uint32_t angleBits_ = 0;
    Terms terms_{};
};

struct SideBends {
    BendTerms first, second;
};

void drawSide(const RayGeometry& ray, Side side, float barPosition, float halfWidth,
              float currentTwist, BendTerms& bends, PagedDisplay& display) {
    const RaySpec& raySpec = ray.raySpec;
    RayObserver* observer = ray.observer;
    const Real h = ray.rayHeading;
    const Real t = barPosition;
    const Real dirX = side == Side::First ? ray.rightX : ray.leftX;
    const Real dirY = side == Side::First ? ray.rightY : ray.leftY;

    const float pointSpacing = store(quotient(Real{halfWidth}, Real{raySpec.pointsPerSide}));
    float pointOffset = 0;
    // A counting loop over singles: the limit is copied once and tested
    // before every pass, the first included, so a limit below 1 plots nothing.
    const float pointLimit = raySpec.pointsPerSide;
    for (float pointIndex = 1; !(pointIndex > pointLimit);
         pointIndex = store(Real{pointIndex} + 1)) {
        const float twistAngle =
            store(quotient(Real{currentTwist} * Real{pointOffset}, Real{halfWidth}));
        const BendTerms::Terms& bend = bends.at(twistAngle, h, side);
        const float twistOffset = store(bend.sinAngle * Real{pointOffset});
        // The twist bends the first side along h + phi and the second along
        // h - phi. With twist 0 it adds nothing, but it is evaluated all the
        // same, as is every partial sum, in extended precision.
        const Real r = pointOffset, s = twistOffset;
        const float pointX =
            store(((ray.axisX * t + Real{raySpec.startX}) + dirX * r) + bend.cosBend * s);
        const float pointY =
            store(((ray.axisY * t + Real{raySpec.startY}) + dirY * r) + bend.sinBend * s);
        if (observer) observer->onPoint(pointX, pointY);
        display.plotPoint(pointX, pointY, BarColour);
        pointOffset = store(Real{pointOffset} + Real{pointSpacing});
    }
}

void drawBar(const RayGeometry& ray, float barPosition, float halfWidth, float currentTwist,
             SideBends& bends, PagedDisplay& display) {
    drawSide(ray, Side::First, barPosition, halfWidth, currentTwist, bends.first, display);
    drawSide(ray, Side::Second, barPosition, halfWidth, currentTwist, bends.second, display);
}

// Makes page drawPage the page drawn on, shows it by copying it onto page 0,
// and moves drawPage on through 1 to 6. drawPage 0 (its value at program
// start) makes the visible page itself the drawing page for one bar.
void advanceDrawPage(const RayContext& context) {
    float& drawPage = context.drawPage;
    const std::int16_t page = toInteger16(Real{drawPage});
    context.display.setScreen(page, 0);
    context.display.copyPage(page, 0);
    drawPage = store(Real{drawPage} + 1);
    if (drawPage > 6) drawPage = 1;
}

RayResult renderWaveRay(const RayGeometry& ray, const RayContext& context) {
    const RaySpec& raySpec = ray.raySpec;
    float currentTwist = raySpec.twist;
    float barPosition = 1;
    SideBends bends;
    // No test before the first pass: the bar at position 1 is always drawn.
    for (;;) {
        const float halfWidth =
            store(sine(quotient(Real{barPosition} * ray.pi, Real{ray.rayLength})) *
                  Real{raySpec.amplitude});
        if (ray.observer) ray.observer->onBar(barPosition, halfWidth, context.display.activePage());
        drawBar(ray, barPosition, halfWidth, currentTwist, bends, context.display);
        advanceDrawPage(context);
        if (pollKey(context.platform) == keys::Enter) return RayResult::Aborted;

        const float stepPhase = store(quotient(Real{barPosition} * ray.pi, Real{ray.rayLength}));
        if (Real{ray.rayLength} / 2 < Real{barPosition})
            currentTwist = store(Real{raySpec.twist} * -1);
        // The advance follows a half sine too: stepScale / 10 near both ends,
        // 1.1 x stepScale in the middle. The additions are made in this order.
        barPosition =
            store((absolute(sine(stepPhase)) * Real{raySpec.stepScale} + Real{barPosition}) +
                  Real{raySpec.stepScale} / 10);
        if (barPosition >= ray.rayLength) return RayResult::Completed;
    }
}

}  // namespace

RayResult drawRay(const RaySpec& raySpec, const RayContext& context) {
    RayObserver* observer = context.observer;
    const Real pi = context.piValue;
    const float deltaX = store(Real{raySpec.endX} - Real{raySpec.startX});
    const float deltaY = store(Real{raySpec.endY} - Real{raySpec.startY});
    const float rayLength =
        store(squareRoot(Real{deltaX} * Real{deltaX} + Real{deltaY} * Real{deltaY}));

    // The heading runs from 0 up to 2 x pi, each step stored before the next
    // test. With the program's pi (not the true one) a vertical axis is tilted
    // very slightly.
    float rayHeading = 0;
    if (deltaX != 0) {
        rayHeading = store(arcTangent(quotient(Real{deltaY}, Real{deltaX})));
        if (deltaX < 0) rayHeading = store(pi + Real{rayHeading});
        if (rayHeading < 0) rayHeading = store(2 * pi + Real{rayHeading});
    }
    if (deltaX == 0) {
        rayHeading = store(pi / 2);
        if (deltaY < 0) rayHeading = store(pi / 2 + pi);
    }

    const Real h = rayHeading;
    const RayGeometry ray{raySpec,
                          pi,
                          rayLength,
                          rayHeading,
                          cosine(h),
                          sine(h),
                          cosine(h - pi / 2),
                          sine(h - pi / 2),
                          cosine(pi / 2 + h),
                          sine(pi / 2 + h),
                          observer};
    if (observer) observer->onRay(rayLength, rayHeading);
    return renderWaveRay(ray, context);
}

}  // namespace rays
