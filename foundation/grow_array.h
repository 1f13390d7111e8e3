#pragma once
// GrowArray: the engine's one growable array. Members are public and kept in
// this order: data, count, capacity, step.
//
// Growth rule for a needed count n above the capacity: the step doubles first
// when the array already has a block, the new capacity is step * (n / step + 1),
// the elements are copied into the new block, and afterwards the step becomes
// capacity / 4 from a capacity of 40 on, else 10.

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "foundation/allocate.h"

template <class T>
class GrowArray {
public:
    T* data = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t step = 10;

    GrowArray() = default;

    GrowArray(int32_t initialCapacity, int32_t initialStep) : step(initialStep)
    {
        if (initialCapacity > 0) {
            data = allocateBlock(initialCapacity);
            capacity = initialCapacity;
        }
    }

    GrowArray(const GrowArray& source) : count(source.count), capacity(source.count), step(source.step)
    {
        if (capacity > 0) {
            data = allocateBlock(capacity);
            for (int32_t i = 0; i < count; ++i)
                data[i] = source.data[i];
        }
    }

    GrowArray(GrowArray&& source) noexcept
        : data(source.data), count(source.count), capacity(source.capacity), step(source.step)
    {
        source.data = nullptr;
        source.count = 0;
        source.capacity = 0;
    }

    ~GrowArray()
    {
        if (capacity > 0)
            freeBlockOf(data, capacity);
    }

    GrowArray& operator=(const GrowArray& source)
    {
        assign(source);
        return *this;
    }

    GrowArray& operator=(GrowArray&& source) noexcept
    {
        if (this != &source) {
            std::swap(data, source.data);
            std::swap(count, source.count);
            std::swap(capacity, source.capacity);
            std::swap(step, source.step);
        }
        return *this;
    }

    T& operator[](int32_t i) { return data[i]; }
    const T& operator[](int32_t i) const { return data[i]; }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

    // Grows by the growth rule when n exceeds the capacity; never shrinks.
    void setCount(int32_t n)
    {
        grow(n);
        count = n;
    }

    // A block of exactly n elements, unless n is below the count or equals the capacity.
    void setCapacity(int32_t n)
    {
        if (n < count || n == capacity)
            return;
        replaceBlock(n);
        step = n >= 40 ? n / 4 : 10;
    }

    void assign(const GrowArray& source)
    {
        if (data == source.data)
            return;
        if (source.count >= capacity) {
            // The new block first: a failed allocation leaves this array as it was.
            T* block = source.count > 0 ? allocateBlock(source.count) : nullptr;
            if (capacity > 0)
                freeBlockOf(data, capacity);
            data = block;
            capacity = source.count;
            step = source.step;
        }
        count = source.count;
        for (int32_t i = 0; i < count; ++i)
            data[i] = source.data[i];
    }

    // Returns the index of the new element. x may be an element of this array.
    int32_t append(const T& x)
    {
        if (count + 1 > capacity) {
            T copy(x);
            grow(count + 1);
            data[count] = std::move(copy);
        } else {
            data[count] = x;
        }
        return count++;
    }

    // Stores x at index i + 1; i = -1 inserts at the front.
    void insertAfter(const T& x, int32_t i)
    {
        T copy(x);
        grow(count + 1);
        for (int32_t k = count; k > i + 1; --k)
            data[k] = std::move(data[k - 1]);
        data[i + 1] = std::move(copy);
        ++count;
    }

    // For arrays of pointers: deletes what every element points to and frees the block.
    void deleteAllAndFree()
    {
        static_assert(std::is_pointer<T>::value, "deleteAllAndFree is for arrays of pointers");
        for (int32_t i = 0; i < count; ++i)
            delete data[i];
        if (capacity > 0)
            freeBlockOf(data, capacity);
        data = nullptr;
        count = 0;
        capacity = 0;
    }

private:
    static T* allocateBlock(int32_t n)
    {
        T* block = static_cast<T*>(allocateOrThrow(sizeof(T) * static_cast<size_t>(n)));
        if (!std::is_trivially_default_constructible<T>::value) {
            int32_t made = 0;
            try {
                for (; made < n; ++made)
                    new (block + made) T();
            } catch (...) {
                for (int32_t k = 0; k < made; ++k)
                    block[k].~T();
                freeBlock(block);
                throw;
            }
        }
        return block;
    }

    static void freeBlockOf(T* block, int32_t n)
    {
        if (!std::is_trivially_destructible<T>::value)
            for (int32_t k = 0; k < n; ++k)
                block[k].~T();
        freeBlock(block);
    }

    void replaceBlock(int32_t n)
    {
        T* block = n > 0 ? allocateBlock(n) : nullptr;
        for (int32_t i = 0; i < count; ++i)
            block[i] = std::move(data[i]);
        if (capacity > 0)
            freeBlockOf(data, capacity);
        data = block;
        capacity = n;
    }

    void grow(int32_t n)
    {
        if (n <= capacity)
            return;
        if (step < 1)
            step = 10;  // a zero or negative step would never grow
        if (capacity > 0)
            step *= 2;
        int32_t newCapacity = step * (n / step + 1);
        if (newCapacity == capacity || newCapacity < count)
            return;
        replaceBlock(newCapacity);
        step = newCapacity >= 40 ? newCapacity / 4 : 10;
    }
};
