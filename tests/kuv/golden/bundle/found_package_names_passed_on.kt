import io.brenlo.kuv.KUVIOS;
import io.brenlo.kuv.KUVAndroid as Native;
val runBlock1 = run {
    console.log(Native, KUVIOS);
}
