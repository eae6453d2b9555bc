import io.brenlo.kuv.KUVAndroid;
val runBlock1 = run {
    KUVAndroid.go();
}
