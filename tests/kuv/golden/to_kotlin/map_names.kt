package io.kuv.demo;
fun total(price: Number, count: Number): Number {
    val sum = price * count;
    return sum;
}
