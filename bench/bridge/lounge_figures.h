#pragma once
// The Lounge's figures in the real program: F11 to the layer painted, each theme's first paint after the menu
// switches to it, and its focus steps to the painted frame, all on the page's own clock.

#include "cdp_client.h"
#include "page_driver.h"

namespace bench {

// Opens and closes the Lounge `runs` times with F11, then switches once through every theme and steps its
// focus; prints the figures and leaves the Lounge open. False when the Lounge did not open.
[[nodiscard]] bool lounge_figures(e2e::CdpClient& cdp, e2e::PageDriver& page, int runs);

}  // namespace bench
