#pragma once
// Number conversions shared by every JSON writer of the engine.

namespace tarvello::engine {

// The double whose shortest decimal text is that of `value`, so a 32-bit float is
// written as "0.9" rather than "0.8999999761581421" and still reads back exactly.
// Non-finite values are returned unchanged.
double floatAsJsonDouble(float value);

}  // namespace tarvello::engine
