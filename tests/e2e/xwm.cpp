// The three things a window manager does to a window when its user asks,
// for an X display that has no window manager (Xvfb in the tests):
//
//   xwm iconify <window>   unmaps it and marks it Iconic (WM_STATE)
//   xwm restore <window>   maps it again and marks it Normal
//   xwm close <window>     sends WM_DELETE_WINDOW, as a title bar's close
//                          button does
//
// xdotool's windowminimize and windowactivate only ask a window manager to
// do this, so without one they change nothing. The program sees exactly
// what a real window manager would give it: an unmap or map and a WM_STATE
// property change, or a close request.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// ICCCM's WM_STATE values.
constexpr long NORMAL_STATE = 1;
constexpr long ICONIC_STATE = 3;

void set_wm_state(Display *display, Window window, long state)
{
    const Atom wm_state = XInternAtom(display, "WM_STATE", False);
    const long data[2] = {state, None};
    // The property's type is WM_STATE itself; toolkits ignore one of any
    // other type.
    XChangeProperty(display, window, wm_state, wm_state, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(data), 2);
}

bool bad_window = false;

int note_error(Display *, XErrorEvent *)
{
    // The window may be gone already (the program closed it or ended):
    // that is the program's business, not a failure of this tool.
    bad_window = true;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: xwm iconify|restore|close <window>\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xwm: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(note_error);
    const Window window = std::strtoul(argv[2], nullptr, 0);
    const char *command = argv[1];
    if (std::strcmp(command, "iconify") == 0) {
        // A window manager unmaps first, then records the state.
        XUnmapWindow(display, window);
        set_wm_state(display, window, ICONIC_STATE);
    } else if (std::strcmp(command, "restore") == 0) {
        set_wm_state(display, window, NORMAL_STATE);
        XMapRaised(display, window);
    } else if (std::strcmp(command, "close") == 0) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    } else {
        std::fprintf(stderr, "xwm: unknown command %s\n", command);
        XCloseDisplay(display);
        return 2;
    }
    XSync(display, False);
    XCloseDisplay(display);
    return bad_window ? 3 : 0;
}
