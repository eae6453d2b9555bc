class Button extends KUVComponent {
  label: string = 'ok';
  $init(): void {
    this.$watch('label', (v: string) => {});
  }
}
