package io.kuv.demo;
fun platform(): String {
    return "android";
}
