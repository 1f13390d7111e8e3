/*
 * Compile-time switch; when false, registerKinds leaves the factory's creator as it was.
 */
#pragma once

constexpr bool kRegisterKinds = true;
