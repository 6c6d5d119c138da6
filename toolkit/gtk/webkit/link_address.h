// While the pointer is over a link, or a link has the keyboard focus, its address shows in a
// small box at the bottom left of the page (long ones shortened in the middle); it moves to
// the bottom right while the pointer is where it would be.
#pragma once

namespace toolkit::webkit {

struct PageFrame;

void AttachLinkAddress(PageFrame& frame);

}  // namespace toolkit::webkit
