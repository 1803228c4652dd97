#pragma once
// The K lowest of N values, lowest first, as indices: the pick std::partial_sort makes of
// the indices 0..N-1 ordered by value, with the same comparisons and moves in the same
// order, so equal values (a box lying flat) and NaN fall exactly the same way. It is
// written for sizes known when compiling, so the compiler keeps it in registers instead of
// running the general heap code with its comparison callback. A box's corners against the
// terrain take it every step.
#include <cstddef>

namespace dr::physics {

namespace lowest_first_detail {

// The heap steps of the standard library's partial sort, on indices into `value`: a
// max-heap of the K first, each later index that is lower than the top replaces it, then
// the heap is sorted in place.
template <int Len>
struct Heap {
    const float* value;
    int* at;

    bool less(int a, int b) const { return value[a] < value[b]; }

    void push(int hole, int top, int v) const {
        int parent = (hole - 1) / 2;
        while (hole > top && less(at[parent], v)) {
            at[hole] = at[parent];
            hole = parent;
            parent = (hole - 1) / 2;
        }
        at[hole] = v;
    }
    void adjust(int hole, int len, int v) const {
        const int top = hole;
        int second = hole;
        while (second < (len - 1) / 2) {
            second = 2 * (second + 1);
            if (less(at[second], at[second - 1])) --second;
            at[hole] = at[second];
            hole = second;
        }
        if ((len & 1) == 0 && second == (len - 2) / 2) {
            second = 2 * (second + 1);
            at[hole] = at[second - 1];
            hole = second - 1;
        }
        push(hole, top, v);
    }
    void make() const {
        if (Len < 2) return;
        for (int parent = (Len - 2) / 2;; --parent) {
            adjust(parent, Len, at[parent]);
            if (parent == 0) return;
        }
    }
    // The top goes to `out`, the value that was there into the heap of `len`.
    void pop(int len, int& out) const {
        const int v = out;
        out = at[0];
        adjust(0, len, v);
    }
};

}  // namespace lowest_first_detail

// order[0..N) is written; its first K entries are the K lowest indices, lowest first.
template <int K, int N>
[[gnu::always_inline]] inline void lowestFirst(const float (&value)[N], int (&order)[N]) {
    static_assert(0 < K && K <= N);
    for (int i = 0; i < N; ++i) order[i] = i;
    const lowest_first_detail::Heap<K> heap{value, order};
    heap.make();
    for (int i = K; i < N; ++i)
        if (heap.less(order[i], order[0])) heap.pop(K, order[i]);
    for (int last = K - 1; last > 0; --last) heap.pop(last, order[last]);
}

}  // namespace dr::physics
