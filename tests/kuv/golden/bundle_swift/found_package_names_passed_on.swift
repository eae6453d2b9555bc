typealias Native = KUVAndroid;
import io.brenlo.kuv;
console.log(Native, KUVIOS);
