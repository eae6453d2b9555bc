import KUVComponent from 'io.brenlo.kuv.component.KUVComponent';
class Button extends KUVComponent {
  $init(): void {
    this.$watch('label', ($new: string) => {});
  }
}
