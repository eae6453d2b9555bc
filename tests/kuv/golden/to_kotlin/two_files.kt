// A single-file compile reads its own file alone: the sibling it imports is
// not loaded, and the import is printed as it is written.
package io.kuv.demo;
import ../lib/prices.price;
fun total(count: Number): Number {
    return price * count;
}
