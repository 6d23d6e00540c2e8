#pragma once
// Where the program's own engine lays out and draws the page's elements: boxes in CSS pixels of the viewport,
// as getBoundingClientRect gives them (a 3D-transformed element as the bounds of its projection), so a run
// can tell that something is drawn, and drawn where it belongs, in the engine that ships.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "page_driver.h"

namespace e2e {

struct Box {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    [[nodiscard]] double width() const { return right - left; }
    [[nodiscard]] double height() const { return bottom - top; }
    [[nodiscard]] bool empty() const { return width() <= 0 || height() <= 0; }
    // Whether `inner` lies within this box; half a pixel of rounding is allowed on each side.
    [[nodiscard]] bool contains(const Box& inner) const;
    // The smallest box holding both.
    [[nodiscard]] Box united(const Box& other) const;

    friend std::ostream& operator<<(std::ostream& out, const Box& box);
};

// The boxes of every element that `selector` matches, in document order; none when the page gives no answer.
[[nodiscard]] std::vector<Box> boxes(PageDriver& page, const std::string& selector);
// The first match's box, if there is one.
[[nodiscard]] std::optional<Box> box(PageDriver& page, const std::string& selector);
// The union of every match's box, if there is one: a 3D object drawn as several faces.
[[nodiscard]] std::optional<Box> united_box(PageDriver& page, const std::string& selector);
// The viewport itself: (0, 0) to the window's inner size.
[[nodiscard]] std::optional<Box> viewport(PageDriver& page);

}  // namespace e2e
