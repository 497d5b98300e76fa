// Domain layer: bookkeeping rules over the engine.
namespace gk::domain {}
