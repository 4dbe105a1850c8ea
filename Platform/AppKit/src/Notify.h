// Internal: telling the application's display observers about views and windows.
#pragma once

namespace AppKit {

class View;
class Window;

namespace detail {

void notifyViewDidChange(View& view);
void notifyDisplayView(View& view);
void notifyWindowDidChange(Window& window);

}  // namespace detail
}  // namespace AppKit
