/**
 * The page's last resort: an error that no screen caught, the first render's included, shows here with its
 * text, rather than leaving a blank window or a "Loading…" that never ends.
 */
import { Component, type ReactNode } from 'react';
import { errorText } from '../platform/ipc';
import { text } from '../texts/page';

function PageFailedScreen({ error }: { error: unknown }) {
  return (
    <div className="canvas gate" role="alert">
      <p>{text.pageFailed}</p>
      <p className="error-line">{errorText(error)}</p>
    </div>
  );
}

interface Failure {
  error: unknown;
}

export class PageBoundary extends Component<{ children: ReactNode }, { failure: Failure | null }> {
  override state: { failure: Failure | null } = { failure: null };

  static getDerivedStateFromError(error: unknown) {
    return { failure: { error } };
  }

  override render() {
    if (this.state.failure !== null) return <PageFailedScreen error={this.state.failure.error} />;
    return this.props.children;
  }
}
