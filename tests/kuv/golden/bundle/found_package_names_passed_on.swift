import io.brenlo.kuv;
typealias Native = KUVAndroid;
console.log(Native, KUVIOS);
