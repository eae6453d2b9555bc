import io.brenlo.kuv;
KUVAndroid.go();
