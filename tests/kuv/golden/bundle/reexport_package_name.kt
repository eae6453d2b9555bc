import io.brenlo.kuv.KUVAndroid;
val runBlock1 = run {
    console.log(KUVAndroid, 1);
}
