package io.kuv.demo;
import io.kuv.log.Logger;
import io.kuv.util;
import io.kuv.default as Default;
fun log(message: String): Unit {
    Logger().info(util.format(message));
}
