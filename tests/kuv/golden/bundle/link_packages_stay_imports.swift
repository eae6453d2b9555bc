import io.brenlo.kuv;
typealias Native = KUVAndroid;
console.log(KUVAndroid, Native);
