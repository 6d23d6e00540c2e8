/**
 * The page root: the start gates in front of the main frame, the watch for the end of a Steam sign-in,
 * and the automatic update check, for the whole life of the page.
 */
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { subscribe } from '../platform/ipc';
import { useApiKeyStatusQuery, useCurrentUserQuery } from '../data/account/queries';
import { useSettingsQuery } from '../data/settings/queries';
import { useAppUpdateControl } from '../data/updates/appUpdate';
import { keys } from '../data/keys';
import { Frame } from '../frame/Frame';
import { text } from '../texts/page';
import { decideGate } from './decideGate';
import { SharingQuestion } from './SharingQuestion';
import { SignInScreen } from './SignInScreen';
import { WelcomeScreen } from './WelcomeScreen';

function errorCode(payload: unknown): string {
  return typeof payload === 'string' ? payload : String(payload);
}

export function Root() {
  const client = useQueryClient();
  const keyStatus = useApiKeyStatusQuery();
  const user = useCurrentUserQuery();
  const settings = useSettingsQuery();
  const [signInError, setSignInError] = useState<string | null>(null);
  useAppUpdateControl(true);

  useEffect(() => {
    const stopSignedIn = subscribe('auth://signed-in', () => {
      setSignInError(null);
      void client.invalidateQueries({ queryKey: keys.currentUser });
    });
    const stopError = subscribe('auth://error', (payload) => setSignInError(errorCode(payload)));
    return () => {
      stopSignedIn();
      stopError();
    };
  }, [client]);

  const gate = decideGate({
    keyStatus: keyStatus.data,
    user: user.data,
    onboardingCompleted: settings.data?.onboarding_completed,
    firstLoad: {
      keyStatus: keyStatus.isPending && keyStatus.fetchStatus !== 'idle',
      user: user.isPending && user.fetchStatus !== 'idle',
      settings: settings.isPending && settings.fetchStatus !== 'idle',
    },
  });

  switch (gate) {
    case 'loading':
      return (
        <div className="canvas gate" role="status">
          {text.loading}
        </div>
      );
    case 'welcome':
      return <WelcomeScreen />;
    case 'signIn':
      return <SignInScreen lastError={signInError} />;
    case 'sharing':
      return <SharingQuestion />;
    case 'frame':
      return <Frame />;
  }
}
