// Schema layer: table and view definitions of the databases.
namespace gk::schema {}
