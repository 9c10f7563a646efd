// Placeholder so that a module without sources still forms a library.
namespace zt { int empty_module_anchor = 0; }
