// Report layer: layouts, row conditions, paging and rendering.
namespace gk::report {}
