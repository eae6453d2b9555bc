import io.brenlo.kuv.KUVAndroid as Native;
import io.brenlo.kuv.KUVAndroid;
val runBlock1 = run {
    console.log(KUVAndroid, Native);
}
