typealias a = a;
import io.pkg;
import io.other;
func main() -> String {
    return "m";
}
