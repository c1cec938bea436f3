// Placeholder until the module is written.
namespace tavolux {}
