// Placeholder so that the application library has a translation unit.
namespace qira::shell {
int applicationPlaceholder() { return 0; }
}
