#include "sdl/window_canvas.h"

#include "sdl/surface_canvas.h"
#include "sdl/texture_canvas.h"

namespace rays {

std::unique_ptr<WindowCanvas> openWindowCanvas(SDL_Window* window, CanvasKind kind,
                                               std::string& why, Uint32 textureFormat) {
    std::unique_ptr<WindowCanvas> canvas;
    if (kind == CanvasKind::RendererTexture)
        canvas = TextureCanvas::open(window, textureFormat, why);
    if (!canvas) canvas = std::make_unique<SurfaceCanvas>(window);
    // Black at once, before the first page arrives; and a canvas that cannot draw now is
    // reported now rather than as a window that stays empty.
    if (!canvas->begin()) {
        why = std::string("cannot draw into the window: ") + SDL_GetError();
        return nullptr;
    }
    canvas->end();
    return canvas;
}

}  // namespace rays
