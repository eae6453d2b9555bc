import io.pkg.*;
import io.other.a as a;
fun main(): String {
    return "m";
}
